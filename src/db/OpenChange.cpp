#include "db/OpenChange.h"

#include <sqlite3.h>

namespace db {

namespace {

int changesOpen = 0;
int ownSteps = 0;

// Asked by SQLite for each part of a statement being prepared; a refusal
// fails the prepare with SQLITE_AUTH before anything runs.
int authorize(void*, int, const char*, const char*, const char*, const char*)
{
    return changesOpen > 0 && ownSteps == 0 ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

void OpenChange::watch(sqlite3* handle)
{
    // Set once, as the connection opens: setting it later would make SQLite
    // prepare every statement already made once more.
    sqlite3_set_authorizer(handle, &authorize, nullptr);
}

OpenChange::OpenChange()
{
    ++changesOpen;
}

OpenChange::~OpenChange()
{
    --changesOpen;
}

OpenChange::Own::Own()
{
    ++ownSteps;
}

OpenChange::Own::~Own()
{
    --ownSteps;
}

}  // namespace db
