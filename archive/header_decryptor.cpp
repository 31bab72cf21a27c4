// The process-wide header decryptor slot, filled by default with the AES-128
// decryptor: the key comes from the password and each header's salt, and the
// CBC chain runs over the 16-byte blocks of one header.
#include "archive/header_decryptor.hpp"

#include "crypt/aes_decryptor.hpp"
#include "crypt/setup_key.hpp"

namespace {

class AesHeaderDecryptor : public HeaderDecryptor {
 public:
  void SetupKey(const char* password, const uint8_t* salt, bool newKeyHash) override {
    ::SetupKey(aes_, password, salt, newKeyHash, false);
  }
  void DecryptInPlace(uint8_t* data, size_t size) override {
    aes_.DecryptInPlace(data, static_cast<int32_t>(size));
  }

 private:
  AesDecryptor aes_;
};

// Built on first use so that the AES tables exist before it is.
HeaderDecryptor* BuiltInDecryptor() {
  static AesHeaderDecryptor decryptor;
  return &decryptor;
}

HeaderDecryptor* installedDecryptor = nullptr;
bool installed = false;

}  // namespace

HeaderDecryptor* DefaultHeaderDecryptor() {
  return installed ? installedDecryptor : BuiltInDecryptor();
}

void SetDefaultHeaderDecryptor(HeaderDecryptor* decryptor) {
  installedDecryptor = decryptor;
  installed = true;
}
