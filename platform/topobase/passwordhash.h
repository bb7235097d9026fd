#pragma once
// The salted password hashes of the Topobase users of a folder service:
// PBKDF2 with HMAC-SHA-256 (OpenSSL) over a random salt of their own; the
// number of rounds is stored with each hash.
#include <QByteArray>
#include <QString>

namespace topobase {

struct PasswordHash {
  QByteArray salt;
  QByteArray hash;
  int iterations = 0;
};

PasswordHash hashPassword(const QString& password);
bool passwordMatches(const QString& password, const PasswordHash& stored);

} // namespace topobase
