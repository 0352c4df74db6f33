#pragma once

#include <QByteArray>

// State documents whose one message holds content that amplifies when shown: arrays nested `depth`
// deep, each level holding `numbersPerLevel` numbers before the next level, e.g. [1,1,[1,1,[…]]].
// Depth 500 with 40 numbers a level is a document of 41 KB, with 400 numbers one of 401 KB.
namespace DeepContent {

inline QByteArray nestedNumbers(int depth, int numbersPerLevel)
{
    QByteArray level;
    for (int i = 0; i < numbersPerLevel; ++i)
        level += "1,";
    QByteArray content;
    content.reserve(depth * (level.size() + 2));
    for (int i = 0; i < depth; ++i)
        content += '[' + level;
    content += '0';
    content += QByteArray(depth, ']');
    return content;
}

inline QByteArray stateDocument(const QByteArray &content)
{
    return R"({"self":{"handle":"me","fingerprint":"SHA256:me"},"contacts":[],"pending":[],)"
           R"("messages":[{"id":"m1","peer":"agent","direction":"in","type":"chat",)"
           R"("createdAt":"2025-03-01T10:00:00Z","content":)" +
           content + "}]}";
}

} // namespace DeepContent
