#pragma once

#include <stdint.h>

// English text normalization with a C interface: inverse normalization turns spoken forms
// into written ones ("twenty five percent" → "25%"), forward normalization the other way.
// Every function may be called from any thread at any time. Strings are NUL-terminated
// UTF-8; a returned string belongs to the caller and is released with
// mirvane_tn_free_string exactly once. A null result means the input was null, not valid
// UTF-8, or could not be processed.

#ifdef __cplusplus
extern "C" {
#endif

// Sentence inverse normalization with the default options.
char* mirvane_itn_normalize_sentence(const char* text);
// Inverse normalization of a whole text: as a sentence, without the sentence span limit (a
// written form still takes at most 64 spoken words).
char* mirvane_itn_normalize(const char* text);
// concat_compound_numbers: read "nineteen eighty four" as one number (1984).
// max_span_tokens: the most spoken words one written form may take (0: the default, 16).
// disable_bare_second: "second" alone stays a word (it is rarely the ordinal).
char* mirvane_itn_normalize_sentence_with_options(
    const char* text, int concat_compound_numbers, uint32_t max_span_tokens, int disable_bare_second);
char* mirvane_itn_normalize_with_options(const char* text, int concat_compound_numbers, int disable_bare_second);

// Forward normalization; language is a code such as "en" (the only one known: others give
// null). max_span_tokens limits how many spoken words one written token may become.
char* mirvane_tn_normalize(const char* text);
char* mirvane_tn_normalize_sentence(const char* text);
char* mirvane_tn_normalize_sentence_with_span(const char* text, uint32_t max_span_tokens);
char* mirvane_tn_normalize_language(const char* text, const char* language);
char* mirvane_tn_normalize_sentence_language(const char* text, const char* language);
char* mirvane_tn_normalize_sentence_language_with_span(
    const char* text, const char* language, uint32_t max_span_tokens);

// Custom rules: inverse normalization writes `written` for the spoken phrase (case-insensitive,
// whole words) wherever no grammar reads a longer phrase around it. Adding a phrase again
// replaces its rule. Returns non-zero when the rule was stored.
int mirvane_itn_add_rule(const char* spoken, const char* written);
// Returns non-zero when a rule was removed.
int mirvane_itn_remove_rule(const char* spoken);
void mirvane_itn_clear_rules(void);
uint32_t mirvane_itn_rule_count(void);

// The library's own version text; never released.
const char* mirvane_tn_version(void);

void mirvane_tn_free_string(char* text);

#ifdef __cplusplus
}
#endif
