// Upload of the shop's data files to the backup folder "Bak/" of the central
// FTP server: as they are, or packed into one LZH archive. Failures are
// logged, never returned.
#pragma once

#include "ftp/drovik.h"

namespace varnel {

// The files the uploads send: the in-store server's dump, or the two
// back-ups of a shop without an in-store server.
inline constexpr char kBorkelDat[] = "c:\\front\\data\\borkel.dat";
inline constexpr char kTervin[] = "c:\\front\\data\\m_tervin97.bak";
inline constexpr char kTervin2[] = "c:\\front\\data\\m_tervin97_2.bak";

// With an in-store server: c:\front\data\borkel.dat as "Bak/<KaiinNo>.dat".
// Without: m_tervin97.bak and m_tervin97_2.bak of c:\front\data as
// "Bak/<KaiinNo>.mdb" and "Bak/<KaiinNo>_2.mdb".
void MDBDataSend(Drovik& ftp);

// The same files packed into c:\temp\<KaiinNo>.lzh, sent as
// "Bak/<KaiinNo>.lzh"; the archive stays in c:\temp.
void MDBDataSend_LZH(Drovik& ftp);

}  // namespace varnel
