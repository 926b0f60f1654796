// Settings of the version update (section "VerUp" of the settings file in the
// program folder).
#pragma once

namespace varnel {

// VerUp/RequireChecksum: when not 0, a downloaded program is installed only
// if the server holds its digest ("<remote name>.sha256"). Default 0, so
// servers that keep no digests still serve their updates.
bool RequireChecksum();

}  // namespace varnel
