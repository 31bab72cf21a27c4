// The process-wide header decryptor slot.
#include "archive/header_decryptor.hpp"

namespace {
HeaderDecryptor* defaultDecryptor = nullptr;
}

HeaderDecryptor* DefaultHeaderDecryptor() {
  return defaultDecryptor;
}

void SetDefaultHeaderDecryptor(HeaderDecryptor* decryptor) {
  defaultDecryptor = decryptor;
}
