// A pending edit meets what another workstation stored meanwhile: the
// buffered server looks at the record under its lock before it writes
// (deleted elsewhere, the same field changed elsewhere, other fields
// merged), its save settles it with the user, a data window leaves a
// record that is gone; and an "already taken" check runs under the table's
// file lock. The other workstation is a second server on the same table
// (the engine keeps the locks of two tables of one process apart as those
// of two processes).
#include <QDate>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_server/myserver.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"

namespace {

class SharedRecord : public ::testing::Test {
protected:
  void SetUp() override {
    path = testsupport::makeTempDir() + "/OBJEKTE.DBF";
    xbase::Table::create(path.toStdString(), {{"CODE", 'C', 10, 0},
                                              {"NAME", 'C', 30, 0},
                                              {"SYMB", 'C', 20, 0},
                                              {"WERT", 'N', 8, 2},
                                              {"GEAENDERT", 'D', 8, 0}});
    MyServer s(path);
    for (const char* code : {"01", "02", "03"}) {
      ASSERT_TRUE(s.APPEND());
      s.FIELDPUT("CODE", QString::fromLatin1(code));
      s.FIELDPUT("NAME", QStringLiteral("Objekt ") + QString::fromLatin1(code));
      s.FIELDPUT("SYMB", QStringLiteral("pz-") + QString::fromLatin1(code));
      ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
    }
  }
  // What is stored in record `recno`, as a third reader sees it.
  QString stored(int recno, const char* field) const {
    MyServer reader(path, true, true);
    reader.SETDELETED(false);
    reader.GOTO(recno);
    return reader.FieldGetTrim(QLatin1String(field));
  }
  bool deleted(int recno) const {
    MyServer reader(path, true, true);
    reader.SETDELETED(false);
    reader.GOTO(recno);
    return reader.DELETED();
  }
  // Another workstation puts `value` into `field` of record `recno`.
  void storeElsewhere(int recno, const char* field, const QVariant& value) const {
    MyServer other(path);
    other.GOTO(recno);
    other.FIELDPUT(QLatin1String(field), value);
    ASSERT_TRUE(other.COMMIT()) << other.lastError().toStdString();
  }
  QString path;
};

} // namespace

// What the other workstation stored and what this one wrote, field by
// field: a field only one of them changed goes through; the same field
// changed to something else stops the whole write.
TEST_F(SharedRecord, OnlyTheSameFieldChangedElsewhereStopsTheWrite) {
  struct Case {
    const char* what;
    const char* theirField; // changed elsewhere after this server read the record
    const char* theirs;
    bool readAfter;         // this server read the record again before the edit
    bool conflict;
  };
  const Case cases[] = {
      {"another field", "SYMB", "pz-andere", false, false},
      {"the same field, to something else", "NAME", "Objekt von dort", false, true},
      {"the same field, to the same value", "NAME", "Objekt von hier", false, false},
      {"the same field, read again after its change", "NAME", "Objekt von dort", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MyServer here(path);
    here.GOTO(2);
    EXPECT_EQ(here.FieldGetTrim("NAME"), "Objekt 02"); // what the window shows
    storeElsewhere(2, c.theirField, QString::fromLatin1(c.theirs));
    if (c.readAfter) {
      here.REFRESH();
      EXPECT_EQ(here.FieldGetTrim("NAME"), QString::fromLatin1(c.theirs));
    }
    here.FIELDPUT("NAME", "Objekt von hier");
    if (!c.conflict) {
      EXPECT_TRUE(here.COMMIT()) << here.lastError().toStdString();
      EXPECT_TRUE(here.conflicts().isEmpty());
      EXPECT_EQ(stored(2, "NAME"), "Objekt von hier");
      if (QLatin1String(c.theirField) == QLatin1String("SYMB")) EXPECT_EQ(stored(2, "SYMB"), "pz-andere");
      continue;
    }
    EXPECT_FALSE(here.COMMIT());
    EXPECT_FALSE(here.lockRefused());
    EXPECT_FALSE(here.deletedElsewhere());
    ASSERT_EQ(here.conflicts().size(), 1);
    EXPECT_EQ(here.FIELDNAME(here.conflicts()[0].position), "NAME");
    EXPECT_EQ(here.conflicts()[0].read.toString().trimmed(), "Objekt 02");
    EXPECT_EQ(here.conflicts()[0].stored.toString().trimmed(), "Objekt von dort");
    EXPECT_EQ(here.conflicts()[0].mine.toString().trimmed(), "Objekt von hier");
    EXPECT_EQ(here.lastError(), "Die Felder NAME des Datensatzes 2 der Tabelle OBJEKTE wurden inzwischen an einem "
                                "anderen Arbeitsplatz geändert.");
    EXPECT_EQ(stored(2, "NAME"), "Objekt von dort") << "nothing written";
    EXPECT_TRUE(here.CHANGED()) << "the edit stays";
  }
}

// The save asks about the fields changed at both: "Ja" writes this one's,
// "Nein" keeps the other's (the record shows it) and writes the rest.
TEST_F(SharedRecord, TheSaveAsksAndWritesWhatTheAnswerChooses) {
  for (const int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer == ui::IDYES ? "Ja" : "Nein");
    SetUp();
    MyServer here(path);
    here.GOTO(1);
    here.FieldGetTrim("NAME");
    storeElsewhere(1, "NAME", QStringLiteral("Spielplatz \"Süd\""));
    here.FIELDPUT("NAME", "Spielplatz Nord");
    here.FIELDPUT("WERT", 12.5);
    QSignalSpy told(&here, &DataSource::notified);
    ui::MessageBoxRecorder boxes({answer});
    EXPECT_TRUE(here.SAVERECORD());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], "Änderungen speichern");
    EXPECT_EQ(boxes.texts()[0], "Diese Felder wurden inzwischen an einem anderen Arbeitsplatz geändert:\r\n"
                                "NAME: dort „Spielplatz \"Süd\"“, hier „Spielplatz Nord“\r\n"
                                "Soll ich sie mit Ihren Änderungen überschreiben?");
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNo);
    EXPECT_EQ(boxes.boxes()[0].defaultButton, ui::IDNO) << "the other's value stays unless asked otherwise";
    EXPECT_EQ(stored(1, "NAME"), answer == ui::IDYES ? "Spielplatz Nord" : "Spielplatz \"Süd\"");
    EXPECT_EQ(stored(1, "WERT"), "12.5") << "the field only this one changed";
    EXPECT_EQ(here.FieldGetTrim("NAME"), stored(1, "NAME")) << "the record shows what is stored";
    EXPECT_FALSE(here.CHANGED());
    EXPECT_TRUE(told.contains(QVariantList{DataSource::NOTIFYRECORDCHANGE}));
  }
}

// Changed once more while the question was open: asked again, about that
// change.
TEST_F(SharedRecord, AFieldChangedAgainWhileTheQuestionIsOpenIsAskedAboutAgain) {
  MyServer here(path);
  here.GOTO(3);
  here.FieldGetTrim("NAME");
  storeElsewhere(3, "NAME", QStringLiteral("Erste Änderung"));
  here.FIELDPUT("NAME", "Hier");
  int asked = 0;
  const ui::MessageBoxResponder previous = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& r) {
    if (++asked == 1) storeElsewhere(3, "NAME", QStringLiteral("Zweite Änderung"));
    EXPECT_TRUE(r.text.contains(asked == 1 ? QStringLiteral("Erste Änderung") : QStringLiteral("Zweite Änderung")));
    return ui::IDYES;
  });
  EXPECT_TRUE(here.SAVERECORD());
  ui::setMessageBoxResponder(previous);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(stored(3, "NAME"), "Hier");
}

// A record deleted elsewhere takes nothing: the save says so and answers
// false, the edit stays; a data window that leaves it drops the edit.
TEST_F(SharedRecord, ARecordDeletedElsewhereTakesNothingAndTheWindowLeavesIt) {
  MyServer here(path);
  MyDataWindow window(nullptr, &here);
  here.GOTO(2);
  window.FIELDPUT("NAME", "Objekt neu");
  {
    MyServer other(path);
    other.GOTO(2);
    ASSERT_TRUE(other.DELETE());
  }
  ui::MessageBoxRecorder boxes;
  window.SAVERECORD();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Änderungen speichern");
  EXPECT_EQ(boxes.texts()[0], "Ich kann die Änderungen nicht speichern!\r\nDer Datensatz wurde inzwischen an einem "
                              "anderen Arbeitsplatz gelöscht.");
  EXPECT_TRUE(here.deletedElsewhere());
  EXPECT_TRUE(here.CHANGED()) << "the edit stays";
  EXPECT_EQ(stored(2, "NAME"), "Objekt 02");
  EXPECT_TRUE(deleted(2));
  window.SKIPNEXT(); // the same box, and the window goes on
  EXPECT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(here.RECNO(), 3);
  EXPECT_EQ(stored(2, "NAME"), "Objekt 02");
  EXPECT_TRUE(deleted(2));
}

// A record that was deleted when it was read, and a record this server
// appended, are written as before; so is a stamp of the save.
TEST_F(SharedRecord, WhatThisServerAloneHasIsWrittenAsBefore) {
  MyServer here(path);
  here.SETDELETED(false);
  {
    MyServer other(path);
    other.GOTO(1);
    ASSERT_TRUE(other.DELETE());
  }
  here.GOTO(1);
  ASSERT_TRUE(here.DELETED());
  here.FIELDPUT("SYMB", "pz-geloescht");
  EXPECT_TRUE(here.COMMIT()) << here.lastError().toStdString();
  EXPECT_EQ(stored(1, "SYMB"), "pz-geloescht");

  ASSERT_TRUE(here.APPEND());
  here.FIELDPUT("CODE", "04");
  EXPECT_TRUE(here.COMMIT()) << here.lastError().toStdString();

  here.GOTO(2);
  here.FieldGetTrim("GEAENDERT");
  storeElsewhere(2, "GEAENDERT", QDate(2026, 1, 2));
  here.FIELDSTAMP("GEAENDERT", QDate(2026, 3, 4));
  EXPECT_TRUE(here.COMMIT()) << here.lastError().toStdString();
  EXPECT_EQ(stored(2, "GEAENDERT"), "04.03.2026");
}

// The check and the append it guards run under the table's file lock,
// which waits while another workstation holds it only for a moment; held
// longer, nothing runs and the table says why.
TEST_F(SharedRecord, AnAlreadyTakenCheckRunsUnderTheFileLock) {
  MyServer here(path);
  MyServer other(path);
  bool ran = false;
  EXPECT_TRUE(here.underFileLock([&] {
    ran = true;
    EXPECT_FALSE(other.FLOCK()) << "another workstation waits meanwhile";
    EXPECT_FALSE(other.APPEND()) << "and appends nothing";
    return here.APPEND() && here.COMMIT();
  }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(other.FLOCK()) << "the lock goes with the step";
  other.UNLOCK();

  // a step that answers false keeps what it told
  EXPECT_FALSE(here.underFileLock([&] {
    here.FIELDPUT("WERT", "keine Zahl");
    return here.COMMIT();
  }));
  EXPECT_TRUE(here.lastError().contains("WERT")) << here.lastError().toStdString();
  here.REFRESH();

  ASSERT_TRUE(other.FLOCK());
  ran = false;
  EXPECT_FALSE(here.underFileLock([&] { return ran = true; }, 200));
  EXPECT_FALSE(ran);
  EXPECT_EQ(here.lastError(), "Die Tabelle OBJEKTE wird an einem anderen Arbeitsplatz bearbeitet und konnte nicht "
                              "gesperrt werden. Bitte versuchen Sie es gleich noch einmal.");
  other.UNLOCK();
}
