// What the uploads to the central FTP server share: the session settings,
// the archiver call and the check of the member number that names the files.
#pragma once

#include <string>

#include "ftp/drovik.h"

namespace varnel {

// Host DefaultUpdateHost, port FtpPort as a whole number (raises 13 when it
// is empty or no number), user FtpId, password FtpPassword, passive mode, in
// this order.
void ConfigureUpload(Drovik& ftp);

// The archiver with the command line, no window and a 255-byte output
// buffer; 0 when the archive was written.
int ArchiveFiles(const std::string& command_line);

// The member number names local archives, archiver arguments and remote
// files: raises 5 when it could change what they name (a blank, a quote, a
// folder separator, a drive colon, a control character or "..").
void RequirePlainMemberNumber(const std::string& kaiin_no);

}  // namespace varnel
