// Profile files on disk: the process's cache of parsed files, the check that
// notices other writers, and the atomic replacement of a file.
#pragma once

#include <string>

#include "profile_doc.h"
#include "win/types.h"

namespace profile {

// The path a profile call works on: a name without "/" is in the Windows
// directory (made when for_write is set); a path is used as it is. False when
// there is no such place.
bool resolve_path(const char *name, bool for_write, std::string &path);

// The file as it is now (an empty document when it is missing or cannot be
// read). The reference holds until the next profile call.
const Doc &read_doc(const std::string &path);

// Applies edit to the current content under the directory's lock and, when
// it changed something, replaces the file atomically. False when the file
// could not be read or written; the file and the cache are then unchanged.
template <typename Edit>
bool write_doc(const std::string &path, Edit edit);

// Syncs every file written since the last flush, and forgets the cache.
bool flush_all();

// Implementation of write_doc's non-template part.
using EditFn = bool (*)(Doc &doc, const void *context);
bool write_doc_with(const std::string &path, EditFn edit, const void *context);

template <typename Edit>
bool write_doc(const std::string &path, Edit edit)
{
    return write_doc_with(
        path, [](Doc &doc, const void *ctx) { return (*static_cast<const Edit *>(ctx))(doc); }, &edit);
}

}  // namespace profile

WIN_BEGIN_DECLS

/* For tests: called at the named stages of a write ("temp-written" just
 * before the temporary file is renamed over the old one); NULL removes it. */
EXPORT void LayerProfileTestHook(void (*hook)(const char *stage));

WIN_END_DECLS
