#pragma once

#include <QHash>

#include <cstddef>
#include <list>
#include <utility>

// A map that keeps only its `capacity` most recently used entries.
template<typename Key, typename Value>
class LruCache {
public:
    explicit LruCache(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    // The value kept for `key`, now the most recently used; nullptr when there is none.
    const Value *find(const Key &key)
    {
        const auto at = m_index.constFind(key);
        if (at == m_index.cend())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, *at);
        return &m_order.front().second;
    }

    // Keeps `value` for `key` as the most recently used, dropping the least recently used beyond capacity.
    const Value &insert(const Key &key, Value value)
    {
        if (const auto at = m_index.find(key); at != m_index.end()) {
            m_order.erase(*at);
            m_index.erase(at);
        }
        m_order.emplace_front(key, std::move(value));
        m_index.insert(key, m_order.begin());
        while (m_order.size() > m_capacity) {
            m_index.remove(m_order.back().first);
            m_order.pop_back();
        }
        return m_order.front().second;
    }

    std::size_t size() const { return m_order.size(); }

private:
    using Entry = std::pair<Key, Value>;
    std::size_t m_capacity;
    std::list<Entry> m_order;
    QHash<Key, typename std::list<Entry>::iterator> m_index;
};
