/*
 * Stores keychain items in the desktop's Secret Service through libsecret's blocking calls.
 * Nothing is kept between calls: each operation connects afresh, then finds its item by the
 * service and account attributes. Reading and writing share one search and take its first match,
 * so a write updates the item that a read would return. Helpers give back null or a false flag
 * along with a reason, which the public methods turn into a status or an error text. GLib
 * references are held by smart pointers, so early returns release them.
 */
#include "Platform/Keychain/SecretServiceKeychain.h"

#include "Platform/GLib/GLibPointers.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

// Static because libsecret is given a pointer to it. With DONT_MATCH_NAME, items are matched by
// their attributes alone, whatever schema name they were stored under.
const SecretSchema* schema()
{
    static const SecretSchema value = [] {
        SecretSchema schema {};
        schema.name = "app.mirvane.GenericPassword";
        schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The null name ends the attribute list.
        schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &value;
}

// These deleters need no null check, since unique_ptr does not call them for a null pointer.
struct HashTableUnref
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListFree
{
    // Drops the list's reference to each item as well as the list, so an item taken from it is
    // valid only while the ItemList lives.
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct SecretValueUnref
{
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// The Secret Service with an open session, or null with the reason.
GPtr<SecretService> connect(QString* why)
{
    GErrorHolder error;
    // The open session is what secrets are transferred over. The call returns a reference that
    // belongs to the caller, which GPtr releases.
    GPtr<SecretService> service(secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
        error.out()));
    if (!service && why)
        *why = QStringLiteral("no secret service: ") + error.message("unknown error");
    return service;
}

// The default collection when it exists and is unlocked; otherwise null with the reason.
GPtr<SecretCollection> unlockedDefaultCollection(SecretService* service, QString* why)
{
    GErrorHolder error;
    GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    // A null collection without an error means that no default is set; message() then uses its
    // fallback text.
    if (!collection) {
        if (why)
            *why = QStringLiteral("no default keyring: ") + error.message("none is set");
        return nullptr;
    }
    if (secret_collection_get_locked(collection.get())) {
        if (why)
            *why = QStringLiteral("the keyring is locked");
        return nullptr;
    }
    return collection;
}

AttributesPtr attributes(const QString& service, const QString& account)
{
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    // The table copies the strings, so it may outlive the byte arrays. The final null ends the
    // variable arguments.
    return AttributesPtr(secret_attributes_build(
        schema(), "service", serviceBytes.constData(), "account", accountBytes.constData(), nullptr));
}

// Every item with these attributes, locked ones included, with secrets loaded where unlocked.
ItemList search(SecretService* service, const QString& serviceName, const QString& account, QString* why, bool* ok)
{
    // An empty GList is a null pointer, so no match and a failed search look the same in the
    // result; `ok` tells them apart. The flags do not ask for unlocking, so a locked item is
    // returned as locked.
    GErrorHolder error;
    AttributesPtr query = attributes(serviceName, account);
    ItemList items(secret_service_search_sync(service, schema(), query.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, error.out()));
    *ok = !error;
    if (error && why)
        *why = QStringLiteral("search failed: ") + error.message("unknown error");
    return items;
}

} // namespace

bool SecretServiceKeychain::isAvailable() const
{
    // Nobody asks for a reason here, so null is passed for it. The answer holds for this moment
    // only: the keyring may be locked before the next call.
    GPtr<SecretService> service = connect(nullptr);
    return service && unlockedDefaultCollection(service.get(), nullptr);
}

KeychainRead SecretServiceKeychain::read(const QString& serviceName, const QString& account) const
{
    // The status starts as absent, so each path that could not get an answer must set unavailable
    // itself.
    KeychainRead result;
    GPtr<SecretService> service = connect(&result.error);
    if (!service) {
        result.status = KeychainStatus::unavailable;
        return result;
    }
    bool ok = false;
    ItemList items = search(service.get(), serviceName, account, &result.error, &ok);
    if (!ok) {
        result.status = KeychainStatus::unavailable;
        return result;
    }
    if (!items) {
        // A locked keyring hides nothing from the search, but an item may still be waiting in it
        // under a name we cannot see: only call it absent when the keyring is open.
        if (!unlockedDefaultCollection(service.get(), &result.error))
            result.status = KeychainStatus::unavailable;
        return result;
    }
    // Still owned by the list. When several items match, the first is used, as in write.
    auto* item = static_cast<SecretItem*>(items.get()->data);
    if (secret_item_get_locked(item)) {
        result.status = KeychainStatus::unavailable;
        result.error = QStringLiteral("the item is locked");
        return result;
    }
    ValuePtr value(secret_item_get_secret(item));
    if (!value) {
        result.status = KeychainStatus::unavailable;
        result.error = QStringLiteral("the secret could not be loaded");
        return result;
    }
    // The length is taken along because a secret may contain zero bytes. The bytes belong to
    // `value`, so QByteArray copies them before it is released.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    result.status = KeychainStatus::found;
    result.data = QByteArray(bytes, static_cast<qsizetype>(length));
    return result;
}

bool SecretServiceKeychain::write(
    const QString& serviceName, const QString& account, const QByteArray& data, QString* error)
{
    QString why;
    GPtr<SecretService> service = connect(&why);
    // A missing or locked default keyring ends the write here with its reason, before anything is
    // searched or stored.
    if (!service || !unlockedDefaultCollection(service.get(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Copies the data. The explicit size keeps zero bytes inside it and allows an empty value.
    ValuePtr value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));

    // Update the existing item in place; add one only when there is none.
    bool ok = false;
    ItemList items = search(service.get(), serviceName, account, &why, &ok);
    // Without this check a failed search would pass for a missing item, and the branch below would
    // go on to add one.
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    GErrorHolder failure;
    bool stored = false;
    if (items) {
        stored = secret_item_set_secret_sync(
            static_cast<SecretItem*>(items.get()->data), value.get(), nullptr, failure.out());
    } else {
        const QByteArray label = QStringLiteral("Mirvane %1 (%2)").arg(serviceName, account).toUtf8();
        AttributesPtr itemAttributes = attributes(serviceName, account);
        stored = secret_service_store_sync(service.get(), schema(), itemAttributes.get(), SECRET_COLLECTION_DEFAULT,
            label.constData(), value.get(), nullptr, failure.out());
    }
    // Both branches report through the same `failure`; the fallback text covers a false result
    // that came without an error.
    if (!stored && error)
        *error = failure.message("the item was not stored");
    return stored;
}

bool SecretServiceKeychain::remove(const QString& serviceName, const QString& account, QString* error)
{
    QString why;
    GPtr<SecretService> service = connect(&why);
    if (!service) {
        if (error)
            *error = why;
        return false;
    }
    GErrorHolder failure;
    AttributesPtr query = attributes(serviceName, account);
    // Returns false also when nothing matched, so its result is ignored and the error alone
    // decides: deleting a missing item leaves `failure` empty and succeeds.
    secret_service_clear_sync(service.get(), schema(), query.get(), nullptr, failure.out());
    if (failure && error)
        *error = failure.message("the item was not deleted");
    return !failure;
}
