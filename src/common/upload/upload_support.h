// What the uploads to the central FTP server share: the session settings,
// archiving and sending, and the check of the member number that names the files.
#pragma once

#include <string>

#include "ftp/drovik.h"

namespace varnel {

// Host DefaultUpdateHost, port FtpPort as a whole number (raises 13 when it
// is empty or no number), user FtpId, password FtpPassword, passive mode, in
// this order; FTP over TLS as the settings file says.
void ConfigureUpload(Drovik& ftp);

// PutFile in image mode, its bytes reported before and after the transfer
// (ProgressStep::kSending, kSent) under `procedure`.
std::int32_t PutFileReported(Drovik& ftp, const char* procedure, const std::string& local,
                             const std::string& remote);

// Archives `files` (" file file ...") into `base` + ".lzh", opens the
// session configured as ConfigureUpload does and sends the archive as
// `remote`; each failure is logged under `procedure` with its fixed text.
// Each file's bytes are reported before and after archiving.
// True when the session was opened (and closed again), whether or not the
// file was sent; false when the archive or the session failed.
bool SendArchive(Drovik& ftp, const char* procedure, const std::string& base,
                 const std::string& files, const std::string& remote);

// Makes the folder the archives are written to when it is missing. Another
// upload or the log shipping may make it at the same moment: a folder that
// is there after a failed MkDir is no error.
void MakeArchiveFolder(const std::string& folder);

// The member number names local archives, archiver arguments and remote
// files: raises 5 when it could change what they name (a blank, a quote, a
// folder separator, a drive colon, a control character or "..").
void RequirePlainMemberNumber(const std::string& kaiin_no);

}  // namespace varnel
