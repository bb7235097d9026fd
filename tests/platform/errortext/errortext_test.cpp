// The errors of the system and of the table engine as the planner reads
// them: in German, naming the file, whatever words the engine or the C
// library used.
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

#include "platform/errortext/engineerror.h"
#include "platform/errortext/systemerror.h"
#include "tests/support/testhome.h"

using errortext::engineErrorText;
using Kind = xbase::Error::Kind;

TEST(SystemText, ErrorNumbersAndTheirSystemTextsInGerman) {
  EXPECT_EQ(errortext::systemText(EACCES), "Zugriff verweigert");
  EXPECT_EQ(errortext::systemText(ENOSPC), "Nicht genügend Speicherplatz auf dem Datenträger");
  EXPECT_EQ(errortext::systemText(4711), "Systemfehler 4711");
  EXPECT_EQ(errortext::errnoOf(QString::fromLocal8Bit(std::strerror(EROFS))), EROFS);
  EXPECT_EQ(errortext::errnoOf("kein Systemtext"), 0);
  EXPECT_EQ(errortext::translated("X: " + QString::fromLocal8Bit(std::strerror(ENOENT))),
            "X: Die Datei oder das Verzeichnis wurde nicht gefunden");
  QFile missing(testsupport::makeTempDir() + "/fehlt/NICHTDA.TXT");
  EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
  EXPECT_EQ(errortext::fileErrorText(missing), "Die Datei oder das Verzeichnis wurde nicht gefunden");
}

// Engine texts as the engine words them, and what the planner reads.
TEST(EngineText, EachFaultInGermanNamingItsFile) {
  struct Case {
    Kind kind;
    const char* engine;
    const char* german;
  };
  const Case cases[] = {
      {Kind::Locked, "/w/DBK/TBFEATURE.DBF: the table is opened exclusively by another user",
       "Die Tabelle TBFEATURE.DBF ist an einem anderen Arbeitsplatz oder von einem anderen Programm exklusiv geöffnet."},
      {Kind::General, "/w/DBK/TBDM.DBF: cannot open: Permission denied",
       "Die Datei /w/DBK/TBDM.DBF kann nicht geöffnet werden: Zugriff verweigert."},
      {Kind::General, "/w/DBK/TBDM.DBF: write failed: No space left on device",
       "In die Datei TBDM.DBF kann nicht geschrieben werden: Nicht genügend Speicherplatz auf dem Datenträger."},
      // a wait for the disk the system refused (a commit, the end of an operation)
      {Kind::General, "/w/DBK/TBDM.CDX: cannot write to the disk: Input/output error",
       "Die Datei TBDM.CDX kann nicht auf den Datenträger geschrieben werden: Ein-/Ausgabefehler."},
      {Kind::Argument, "/w/DBK/TBDM.DBF: value 10000.000000 does not fit field MODEL_ID (N 4,0)",
       "Der Wert 10000 passt nicht in das Feld MODEL_ID der Tabelle TBDM.DBF."},
      {Kind::NotFound, "/w/DBK/CVNT0001.DBF: memo file /w/DBK/CVNT0001.FPT is missing",
       "Die Memodatei CVNT0001.FPT der Tabelle CVNT0001.DBF fehlt."},
      {Kind::Locked, "/w/DBK/A.DBF: record 7 is not locked", "Der Datensatz 7 der Tabelle A.DBF ist nicht gesperrt."},
      {Kind::Argument, "condition \"P_NR\" does not give a logical value", "Die Bedingung \"P_NR\" ergibt keinen Wahrheitswert."},
      // what the catalogue does not know is told by its kind and file
      {Kind::Damaged, "/w/DBK/A.CDX: order X: something new", "Die Indexdatei A.CDX ist beschädigt; sie muss neu aufgebaut werden."},
      {Kind::Damaged, "/w/DBK/A.DBF: something new", "Die Datei A.DBF ist beschädigt."},
      {Kind::Locked, "/w/DBK/A.DBF: something new",
       "Die Datei A.DBF ist an einem anderen Arbeitsplatz gesperrt oder exklusiv geöffnet."},
      {Kind::General, "something new", "Fehler beim Zugriff auf eine Tabelle."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engineErrorText(xbase::Error(c.kind, c.engine)), QString::fromUtf8(c.german)) << c.engine;
  // a text without the file's path takes the file the caller knows
  EXPECT_EQ(engineErrorText(xbase::Error(Kind::Locked, "lock refused"), "/w/DBK/AUTOINC.DBF"),
            "Die Datei AUTOINC.DBF ist an einem anderen Arbeitsplatz gesperrt.");
}

TEST(EngineText, OtherExceptionsAreToldInGermanOrAsTheSuiteWordedThem) {
  EXPECT_EQ(errortext::exceptionText(std::bad_alloc()), "Nicht genügend Arbeitsspeicher.");
  EXPECT_EQ(errortext::exceptionText(std::out_of_range("vector::_M_range_check")), "Unerwarteter Fehler im Programm.");
  EXPECT_EQ(errortext::exceptionText(std::out_of_range("x"), "/w/DBK/A.DBF"),
            "Unerwarteter Fehler beim Zugriff auf die Datei A.DBF.");
  struct Own : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  EXPECT_EQ(errortext::exceptionText(Own("Die Tabelle ist voll.")), "Die Tabelle ist voll.");
  EXPECT_EQ(errortext::exceptionText(std::runtime_error("Der Vorgang ist gescheitert.")), "Der Vorgang ist gescheitert.");
}
