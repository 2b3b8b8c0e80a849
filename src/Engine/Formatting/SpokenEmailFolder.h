#pragma once

#include <QString>
#include <QStringList>

// Rewrites e-mail addresses dictated word by word ("mira dot stone at gmail dot com") into
// their written form. "at" and "dot" are everyday words, so an address is folded only with
// evidence: a mail provider's domain, a spoken at-sign, a lead-in word such as "email"
// shortly before, or an address the user saved.
namespace SpokenEmailFolder {

QString apply(const QString& text, const QStringList& savedAddresses);

} // namespace SpokenEmailFolder
