#pragma once
// The salted password hashes of the Topobase users of a folder service:
// PBKDF2 with HMAC-SHA-256 over a random salt of their own.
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
