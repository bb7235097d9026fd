#pragma once
// What of an object record reaches AutoCAD's command line when the object is
// drawn, and the one function that builds that line: object management's
// "Zeichnen", the designation explorer's draw and the symbol library's
// insert of an object drawn by its own command all send what it builds.
//
// A key number (CODE_NR) stands on the command line as a word that answers
// a prompt of the CAD side's command, and AutoCAD takes a blank there as
// Enter and "(" as the start of a LISP expression: a key number holds no
// blank, no control character and none of ( ) " ;. An object's own command
// (BEFEHL, drawn with OBJBEF "1") is the name of an AutoLISP function,
// optionally followed by arguments, and stands inside the parentheses of
// one call: it holds no parenthesis, no double quote, no semicolon and no
// control character. Both rules are checked where a key number or a command
// is typed or imported, by the object table's server when a record is
// written (dbFestsetz), and once more here, so that a table another program
// wrote draws nothing it should not.
#include <QString>

class dbGeneralDBServer;

// Why `code` cannot be a key number, in German, naming it; "" when it can.
// The blanks that pad the field on the right do not count, every other
// blank does; the empty text breaks no rule (whoever needs a key says so).
QString keyNumberRefusal(const QString& code);
// Why `befehl` cannot be an object's own command, in German, naming it; ""
// when it can. Blanks around it do not count; the empty text breaks no rule.
QString ownCommandRefusal(const QString& befehl);

// Why the current record of `table` cannot come into an object table from
// elsewhere (an archive, another profile, the master table): its key number
// (CODE_NR) or its own command (BEFEHL) breaks the rules above; "" when
// neither does (or the table has neither field). The text begins with the
// record: "Datensatz 2 („Baum“): Die Schlüsselnummer …".
QString objectRecordRefusal(const dbGeneralDBServer& table);

struct ObjectDrawLine {
  QString line;    // what is sent, "" when nothing is
  QString refusal; // why nothing is sent, in German, naming the object; ""
                   // when the line is sent or the object has nothing to be
                   // drawn by (neither its own command nor a kind)
};

// The command line for an object:
// - drawn by its own command (`objbef` "1"): "(" + `befehl` without the
//   blanks around it + " " + the key number as an AutoLISP string + ") ";
// - else by kind (`flaeche`): 1 "cv-fläche ", 2 "cv-markierung ", 3
//   "cv-punkt ", each followed by the key number and one blank;
// - else no line and no refusal.
// The key number is taken without the blanks that pad it. An empty key
// number, or a key number or command the rules above refuse, gives no line
// but the refusal, which names the object by `name` and its key number.
ObjectDrawLine objectDrawLine(const QString& objbef, const QString& befehl, const QString& codeNr, int flaeche,
                              const QString& name = QString());
// The same for the current record of `table`: fields OBJBEF, BEFEHL,
// CODE_NR, FLAECHE and TYPUS (a table without OBJBEF draws by kind).
ObjectDrawLine objectDrawLine(const dbGeneralDBServer& table);
