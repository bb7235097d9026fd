#pragma once
// Automation: late-bound calls by name between the programs of the suite (and
// the CAD side) over the D-Bus session bus. It takes the place of COM
// automation with local servers, IDispatch and the running-object table.
//
// Identity. A server is known by its class id. A ProgID is resolved through
// HKEY_CLASSES_ROOT of our registry without regard to case: the key
// <ProgID>\CurVer is followed to the versioned ProgID, whose CLSID value gives
// the class id (the ProgID's own CLSID when there is no CurVer). The server
// owns the well-known bus name
//     org.civitect.Automation.CLSID_<32 hex digits of the class id, upper case>
// so "CVFSServ.Application" and "CVFSSERV.Application" reach one server. When
// the environment variable CIVITECT_HOME is set, the registry lives there, and
// programs of different homes must not meet on one bus: the name then gets
// one more element, "H" + the first 12 hex digits of the SHA-1 of the home's
// absolute, cleaned path (UTF-8). Tests have a home per process, so their
// servers never collide. See busNameForClassId().
//
// Direct connections. Between two of the suite's programs the calls go over a
// private socket opened after the look-up on the bus (see direct.h); the bus
// stays the way in for every other client, and both ways answer alike: the
// same values within the same limits (value.h), the same errors.
//
// Calls. A server exports its root object at the path "/" and every object it
// hands out at "/objects/<n>", each with the interface org.civitect.Automation:
//     Invoke(s member, av args) -> v      call a method by name
//     Get(s property) -> v                read a property
//     Put(s property, v value) -> v       assign a property; answers its new value
//     Release()                           the caller lets go of this object
//     Members() -> as                     the names a client may use
// Members are the Q_INVOKABLE methods, public slots and Q_PROPERTYs of the
// served QObject (not those of QObject itself), found by name without case
// (see dispatcher.h). Get also runs a method without arguments; Invoke also
// reads a property when no method has the name and no argument is given.
// Get("") reads the object's value, the member that its property
// DEFAULTVALUEDEFINITION names.
// The interface is introspectable: `gdbus call --session --dest <name>
// --object-path / --method org.civitect.Automation.Get NAME` works.
//
// Values. Every value travels as a D-Bus variant:
//     logic b, integer i (x beyond 32 bits), float d, text s,
//     array av (nested arrays are av inside av),
//     NIL (a missing argument, an empty result)     ("nil", <s "">)
//     date                                          ("date", <s "yyyy-MM-dd">)
//     date and time                                 ("datetime", <s ISO 8601>)
//     object reference                              ("object", <(so) bus name, path>)
// that is, a struct (sv) is always a tagged value. Incoming values of any
// other integer width, string lists and byte arrays are accepted too. In C++ a
// value is a QVariant: NIL is the invalid QVariant, kept apart from "" and 0;
// dates are QDate / QDateTime; arrays QVariantList. An object reference is a
// QObject* on the serving side and an automation::Object on the calling side.
// The bus's limits hold for every value (value.h): arrays nest at most 29
// deep, the values of one message take at most 64 MB, texts carry no NUL and
// no lone UTF-16 surrogate; past one a call is refused with TypeMismatch
// before anything is sent, and a server refuses what arrives past one alike.
//
// Errors. A failed call answers a D-Bus error named
// org.civitect.Automation.Error.<Kind> with three arguments: description (s),
// sub-system (s), code (x) (bindings that surface only an error's message,
// such as gdbus or a blocking call of dbus-python, see the name and the
// description). Kinds: UnknownMember, BadArgumentCount,
// TypeMismatch, ReadOnly, UnknownObject and Exception (the member raised an
// error object itself, see raiseError()). Clients get an automation::Error;
// failures of the automation layer and of the transport carry the sub-system
// "OLE Automation Client", errors raised by a member keep their own (a CAD
// stand-in raises "AutoCAD").
//
// Object lifetime. A member that returns a QObject* other than the root hands
// a reference to the caller: the object is exported (once, at a fixed path)
// and the caller holds one more reference. A client's Object releases its
// hold when its last copy goes (Release, without waiting), and the server
// drops every hold of a client that leaves the bus. When the last hold of an
// object goes, the export ends; an object marked with handOver() is then
// deleted (a table server opened for the client), any other stays with its
// owner (a window). An object destroyed on the serving side answers
// UnknownObject afterwards. An object is never deleted under a member of its
// own that runs: a release (or a client's leaving) that comes while the
// member waits in a box takes effect once it has answered (see MemberRun in
// dispatcher.h).
//
// Threads and re-entrancy. Requests are served on the thread of the Server
// object, the user-interface thread, one after another between events.
// Outgoing calls wait in a local event loop, so a server that calls out (to
// the CAD side) still serves the calls that come back while it waits. A
// member that runs a modal dialog answers when the dialog closes; clients wait
// for every call without a time-out (a server that leaves the bus makes the
// bus answer the pending calls with an error). Only the test environment
// bounds calls (calltimeout.h): a server that hangs on the bus then fails the
// call with a Transport error naming it.
#include "platform/automation/calltimeout.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/dispatcher.h"
#include "platform/automation/object.h"
#include "platform/automation/server.h"
#include "platform/automation/value.h"
