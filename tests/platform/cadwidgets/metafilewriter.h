#pragma once
// Small Windows metafiles for the tests of the preview reader: a filled
// rectangle with a frame of another colour and a diagonal line, on a
// window of 200 x 100 logical units, with or without the placeable header.
#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace testwmf {

inline void put16(QByteArray& b, quint16 v) {
  char le[2];
  qToLittleEndian(v, le);
  b.append(le, 2);
}
inline void put32(QByteArray& b, quint32 v) {
  char le[4];
  qToLittleEndian(v, le);
  b.append(le, 4);
}
inline void record(QByteArray& b, quint16 function, const QList<quint16>& params) {
  put32(b, quint32(3 + params.size()));
  put16(b, function);
  for (quint16 p : params) put16(b, p);
}

// Colours as COLORREF words: low word red and green, high word blue.
inline QByteArray sampleMetafile(bool placeable = false) {
  QByteArray body;
  put16(body, 1);      // in memory
  put16(body, 9);      // header words
  put16(body, 0x0300); // version
  put32(body, 0);      // size in words, below
  put16(body, 2);      // objects
  put32(body, 8);      // largest record in words
  put16(body, 0);
  record(body, 0x020B, {0, 0});              // SETWINDOWORG y, x
  record(body, 0x020C, {100, 200});          // SETWINDOWEXT y, x
  record(body, 0x02FA, {0, 3, 0, 0x0000, 0x00FF}); // CREATEPENINDIRECT: solid, width 3, blue
  record(body, 0x02FC, {0, 0x00FF, 0x0000, 0});    // CREATEBRUSHINDIRECT: solid, red
  record(body, 0x012D, {0});                  // SELECTOBJECT pen
  record(body, 0x012D, {1});                  // SELECTOBJECT brush
  record(body, 0x041B, {80, 150, 20, 50});    // RECTANGLE bottom, right, top, left
  record(body, 0x0325, {2, 0, 0, 199, 99});   // POLYLINE
  record(body, 0x0000, {});                   // EOF
  qToLittleEndian(quint32(body.size() / 2), body.data() + 6);
  if (!placeable) return body;
  QByteArray head;
  put32(head, 0x9AC6CDD7);
  put16(head, 0);
  for (quint16 v : {quint16(0), quint16(0), quint16(200), quint16(100)}) put16(head, v);
  put16(head, 96); // units per inch
  put32(head, 0);
  quint16 sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(head.constData() + 2 * i);
  put16(head, sum);
  return head + body;
}

} // namespace testwmf
