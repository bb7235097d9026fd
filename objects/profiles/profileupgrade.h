#pragma once
// The upgrade of every object-profile table to the shipped master table
// "CIVITECT", triggered by UPDATE.INI in the work folder.
//
// Each profile table is upgraded on its own, opened exclusively for the
// whole time: it is first set aside under its own name (<DATEI>_Upd with
// its memo and index file), re-created with the master's structure when
// the master has more fields (filled from the old records, which must all
// arrive), given the previous key numbers when it had none, and then the
// master's objects are merged in (see the .cpp). A table that another
// window, process or workstation has open is left as it is; any failure
// puts the table back from its copy. The copy goes once the table is
// upgraded whole; a copy that a killed run left behind is put back in the
// table's place before the table is upgraded again. When any profile could not be upgraded the user is told,
// UPDATE.INI stays (noting the tables done) and no REORG.TXT is written, so
// the next start upgrades the rest.
#include <QString>
#include <QStringList>
#include <QVariantList>

class dbGeneralDBServer;
class StructureUpgradeProgress;

// The elements of `first` that `second` lacks, in the order of `first`. An
// element that is itself an array counts as present when `second` holds an
// element whose first item equals its first item (two structure arrays are
// so compared by field name); any other element when `second` holds an
// equal element.
QVariantList ADIFF(const QVariantList& first, const QVariantList& second);

struct ProfileUpgradeOutcome {
  bool masterFound = false;
  int upgraded = 0;
  int alreadyDone = 0; // upgraded by an earlier, incomplete run
  // One line per profile that could not be upgraded: name, table and why.
  QStringList failures;
  // One line per object of the master that no profile took because its key
  // number or own command could not stand on AutoCAD's command line
  // (objectRecordRefusal); the upgrade is complete without them.
  QStringList refusedObjects;
  bool complete() const { return masterFound && failures.isEmpty(); }
};

// Upgrades every profile of the profile list `profiles` whose tables lie in
// `folder` (native, with a closing "/") from the master table there (a
// profile whose DATEI names no table of it, profileTableName, fails),
// reporting to `progress`. Shows nothing itself. With `trigger` (the path of
// UPDATE.INI) every upgraded table is noted there (section [Erledigt], its
// base name = 1) and a table noted so is not upgraded again: after an
// incomplete run the next one finishes the rest, and a table whose records
// the first run renumbered is not merged a second time.
ProfileUpgradeOutcome upgradeProfileTables(dbGeneralDBServer& profiles, const QString& folder,
                                           StructureUpgradeProgress& progress, const QString& trigger = QString());

// The upgrade of the work folder's profiles with the progress dialog; the
// profiles that failed, and the master's objects no profile took, are told
// to the user (ten named, the rest counted).
// True when every profile was upgraded.
bool UPDATEOBJEKTDBS();

// The start-up's check: without UPDATE.INI in the work folder true at once.
// Otherwise the upgrade runs; when it is complete UPDATE.INI is erased and
// REORG.TXT written with the lines "DBK\*.NTX" and "DBK\*.CDX" and the
// answer is false (the program must be started again). An incomplete
// upgrade, or a REORG.TXT that cannot be written, answers true.
bool CHKUPDATEOBJEKTDBS();
