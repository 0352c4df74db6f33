#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// Small rules that several actions share.
namespace ActionSupport {

// A handle typed as free text without the "@" and space characters at both ends; tabs and newlines stay.
QString typedHandle(const QString &text);

// The entities as the action host hands out a list value: an array of their JSON forms, in order.
template<typename Entity>
nlohmann::json entityArray(const QList<Entity> &entities)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Entity &entity : entities)
        array.push_back(entity.toJson());
    return array;
}

} // namespace ActionSupport
