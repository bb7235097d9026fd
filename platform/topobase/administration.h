#pragma once
// Setting up a Topobase database for the suite: what Topobase's own
// administration does before anyone logs in.
#include <QString>

namespace topobase {

// Creates, at `service`, the database when it is missing, the Topobase user
// `user` with `password` (an existing user gets the new password) and the
// user's tables.
//
// Folder service: the folder and the user's database file in it, holding
// the salted password hash. PostgreSQL service: the database the service
// names (created through the maintenance database "postgres" when it
// cannot be reached), a login role and a schema of the user's name owned by
// it; the service's own user (or libpq's defaults: PGUSER, PGPASSWORD,
// ~/.pgpass) must be allowed to create them.
//
// False with `error` when something could not be created; the user then
// logs in to check that all is in place.
bool createTopobaseUser(const QString& service, const QString& user, const QString& password, QString* error);

// Creates, logged in as `user`, the label class of the feature class
// `featureClass` (its name with "_TBL" behind), whose labels show the first
// value `select` answers ("$id" stands for the labelled feature's FID); with
// `autoLabel` every feature inserted later gets its label. False with
// `error` when the feature class is missing, the label class is there
// already, or the database refused.
bool createLabelClass(const QString& service, const QString& user, const QString& password, const QString& featureClass,
                      const QString& select, bool autoLabel, QString* error);

} // namespace topobase
