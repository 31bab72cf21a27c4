// Translation of the module's messages and dialogs from a translation block in
// the module's own file: a text that begins with the marker "***messages**"
// and holds lines key="text", the key being TranslationKey of the English
// text (sfx/translation_key.hpp). Loaded once at start-up; every LoadMessage
// text and every dialog of the module is looked up in it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sfx/dialog_windows.hpp"

// What a dialog procedure hands to the translator.
enum class DialogEvent : int {
  Other,
  FontSet,      // the dialog receives its font: the first message of a new dialog
  Initialised,  // the dialog's controls exist
};

class MessageTranslator {
 public:
  // At most this many bytes of the block are read.
  static constexpr size_t kMaxBlockSize = 65536;
  // Window texts are cut to this many characters.
  static constexpr int kMaxWindowText = 1023;

  MessageTranslator() = default;
  ~MessageTranslator();
  MessageTranslator(const MessageTranslator&) = delete;
  MessageTranslator& operator=(const MessageTranslator&) = delete;

  // Finds the block in the file (its marker within the first 64 windows of
  // 8 KiB and before the first archive signature) and loads it. False, with
  // nothing to translate, when there is none or it cannot be read.
  bool Load(const char* fileName);
  // Decides RightToLeft: hasRtlDialog (the module has a dialog resource
  // "RTL"), else whether the block's reading direction is "RTL".
  void SetDirection(bool hasRtlDialog);
  // Writes the translation of text into out (outSize bytes, always
  // terminated; out may be text itself), or text when there is none.
  // context: the dialog's resource name, or nullptr.
  void Translate(const char* text, char* out, size_t outSize, const char* context, char kind) const;
  // Called first by every dialog procedure of the module with the dialog's
  // resource name.
  void DialogHook(DialogWindows& windows, void* dialog, DialogEvent event, const char* name) const;
  // Translates the caption and the control texts of the dialog and applies
  // its size entry (width and height in per cent, "120*100").
  void TranslateDialog(DialogWindows& windows, void* dialog, const char* name) const;

  bool Loaded() const { return text_ != nullptr; }
  // The decoded block (line ends turned into 0x0C), "" when none is loaded.
  const char* Text() const { return text_ != nullptr ? text_ : ""; }
  size_t Length() const { return length_; }
  bool RightToLeft = false;

 private:
  const char* FindEntry(uint32_t key) const;

  char* text_ = nullptr;
  size_t length_ = 0;
};

// The module's translator, used by LoadMessage and the dialog procedures;
// nullptr when none is installed (nothing is translated).
MessageTranslator* CurrentTranslator();
// Installs a translator (nullptr: none) and routes LoadMessage through it.
void SetTranslator(MessageTranslator* translator);
