#pragma once
// Texts the user sees about projects and screens, from section "Common" of the language file. They
// have no built-in wording: without a language file they are empty.

#include "Platform/System/Types.h"

UnicodeString sWarningCommonPlaylistElements();
UnicodeString sWarningCommonPlaylistScreen();
// A view was read from the schema of a layout it falls back to.
UnicodeString sWarningDefaultSchemaWasLoaded();
// A format text: the old and the new version, each divided by 1000, as floating-point arguments.
UnicodeString sWarningProjectUpgraded();
// Whether to save a modified project.
UnicodeString sQuerySaveTheChanges();
