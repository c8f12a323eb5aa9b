// System data readers: not loaded by this build yet.
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderPlaceholder.h"

