// Readers whose data family is not loaded by this build yet stop the load
// with an error line naming the reader.
#pragma once

int ReaderNotAvailable(const char* reader);
