// Built-in network addresses are settings too (section "Endpoints" of the
// settings file); their defaults stay on this machine.
#pragma once

#include <string>

namespace varnel {

// Endpoints/CentralAddress: default of SQLSERVER/ADDRESS and ADDRESS2.
std::string BuiltInCentralAddress();
// Endpoints/HeadOfficeAddress: the head-office server of the central login.
std::string HeadOfficeAddress();

}  // namespace varnel
