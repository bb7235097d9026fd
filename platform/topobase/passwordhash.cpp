/*
 * Derives a key from a password and salt: hashing returns it with a new salt and the rounds used,
 * and matching repeats the derivation with the stored salt and rounds and compares the two keys.
 */
#include "platform/topobase/passwordhash.h"

#include <QRandomGenerator>
#include <openssl/evp.h>

namespace topobase {

namespace {

constexpr int kIterations = 100000;
// A stored hash of another length never matches, so changing this makes existing hashes fail.
constexpr int kLength = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
  const QByteArray utf8 = password.toUtf8();
  QByteArray key(kLength, Qt::Uninitialized);
  const bool ok = PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                                    iterations, EVP_sha256(), kLength, reinterpret_cast<unsigned char*>(key.data())) == 1;
  return ok ? key : QByteArray();
}

} // namespace

PasswordHash hashPassword(const QString& password) {
  PasswordHash result;
  result.salt.resize(16);
  // fillRange counts 32-bit words: 16 bytes are 16 / 4 = 4 of them. A size not divisible by 4
  // would leave its last bytes unfilled.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(result.salt.data()), result.salt.size() / 4);
  result.iterations = kIterations;
  result.hash = derive(password, result.salt, result.iterations);
  return result;
}

bool passwordMatches(const QString& password, const PasswordHash& stored) {
  if (stored.iterations <= 0 || stored.hash.isEmpty()) return false;
  const QByteArray hash = derive(password, stored.salt, stored.iterations);
  if (hash.isEmpty() || hash.size() != stored.hash.size()) return false;
  // compares every byte, whatever the first difference
  unsigned char difference = 0;
  for (qsizetype i = 0; i < hash.size(); ++i) difference |= static_cast<unsigned char>(hash[i] ^ stored.hash[i]);
  return difference == 0;
}

} // namespace topobase
