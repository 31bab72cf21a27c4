// Looking up what a key of a translation block stands for.
#include "pack/translation_catalog.hpp"

// Compares key against the key of each known text, then of each dialog's size entry (empty text),
// then of the direction entry; the first match decides, and with none the meaning stays as
// default-constructed.
TranslationKeyMeaning LookUpTranslationKey(uint32_t key) {
  TranslationKeyMeaning meaning;
  for (size_t i = 0; i < kTranslationTextCount; ++i) {
    const TranslationText& text = kTranslationTexts[i];
    if (TranslationKey(text.Kind, text.Context, text.Text) == key) {
      // Every kind other than a message counts as dialog text.
      meaning.Kind = text.Kind == kTranslationKindMessage ? TranslationKeyKind::Message
                                                          : TranslationKeyKind::DialogText;
      meaning.Text = &text;
      return meaning;
    }
  }
  for (size_t i = 0; i < kTranslationDialogCount; ++i) {
    if (TranslationKey(kTranslationKindDialog, kTranslationDialogs[i], "") == key) {
      meaning.Kind = TranslationKeyKind::DialogSize;
      meaning.Dialog = kTranslationDialogs[i];
      return meaning;
    }
  }
  if (TranslationKey(kTranslationKindDialog, kDirectionContext, kDirectionText) == key) {
    meaning.Kind = TranslationKeyKind::Direction;
  }
  return meaning;
}
