// Security descriptors from the archive and the privileges they need.
//
// A descriptor comes from the archive, that is from outside: before it is
// handed to the system (which takes it without a size) every part it points
// to is checked to lie inside the bytes that were read.
#include <windows.h>

#include "platform/encoding.hpp"
#include "platform/security.hpp"

namespace {

bool privilegesRequested = false;
bool securityPrivilegeHeld = false;

bool EnableOne(HANDLE token, const char* privilege) {
  TOKEN_PRIVILEGES wanted{};
  if (!LookupPrivilegeValueA(nullptr, privilege, &wanted.Privileges[0].Luid)) return false;
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr)) return false;
  // "Not all privileges assigned" is reported through the last error.
  return GetLastError() == ERROR_SUCCESS;
}

// A SID at offset lies inside the descriptor.
bool SidFits(const uint8_t* data, size_t size, uint32_t offset) {
  if (offset == 0) return true;
  if (offset > size || size - offset < 8) return false;
  size_t length = 8 + 4u * data[offset + 1];
  return size - offset >= length;
}

// An ACL at offset lies inside the descriptor, and so does every ACE in it.
bool AclFits(const uint8_t* data, size_t size, uint32_t offset) {
  if (offset == 0) return true;
  if (offset > size || size - offset < 8) return false;
  size_t aclSize = LoadLe16(data + offset + 2);
  size_t aceCount = LoadLe16(data + offset + 4);
  if (aclSize < 8 || size - offset < aclSize) return false;
  size_t at = 8;
  for (size_t i = 0; i < aceCount; ++i) {
    if (aclSize - at < 4) return false;
    size_t aceSize = LoadLe16(data + offset + at + 2);
    if (aceSize < 4 || aclSize - at < aceSize) return false;
    at += aceSize;
  }
  return true;
}

// A self-relative descriptor whose owner, group and lists all lie inside size bytes.
bool DescriptorFits(const uint8_t* data, size_t size) {
  if (size < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
  uint16_t control = LoadLe16(data + 2);
  if ((control & SE_SELF_RELATIVE) == 0) return false;
  uint32_t owner = LoadLe32(data + 4), group = LoadLe32(data + 8);
  uint32_t sacl = (control & SE_SACL_PRESENT) ? LoadLe32(data + 12) : 0;
  uint32_t dacl = (control & SE_DACL_PRESENT) ? LoadLe32(data + 16) : 0;
  return SidFits(data, size, owner) && SidFits(data, size, group) && AclFits(data, size, sacl) &&
         AclFits(data, size, dacl);
}

}  // namespace

bool EnablePrivileges() {
  if (privilegesRequested) return securityPrivilegeHeld;
  privilegesRequested = true;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  securityPrivilegeHeld = EnableOne(token, "SeSecurityPrivilege");
  EnableOne(token, "SeRestorePrivilege");
  CloseHandle(token);
  return securityPrivilegeHeld;
}

bool SetFileSecurityByName(const char* name, const WideChar* wideName, const uint8_t* descriptor,
                           size_t size, bool withSystemList) {
  if (!DescriptorFits(descriptor, size)) return false;
  SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (withSystemList) what |= SACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR sd = const_cast<uint8_t*>(descriptor);
  if (wideName != nullptr && wideName[0] != 0) {
    return SetFileSecurityW(reinterpret_cast<const wchar_t*>(wideName), what, sd) != 0;
  }
  return SetFileSecurityA(name, what, sd) != 0;
}
