#pragma once

#include <QString>

#include <optional>

// A model repository on the hub: "owner/name".
struct RepositoryId
{
    QString owner;
    QString name;

    bool operator==(const RepositoryId&) const = default;

    // Exactly two non-empty parts of letters, digits, ".", "_" and "-" around one "/"; any other
    // form is no identifier (so an identifier never climbs out of the cache folder).
    static std::optional<RepositoryId> parse(const QString& text);
    QString text() const { return owner + QLatin1Char('/') + name; }
};
