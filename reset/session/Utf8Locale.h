#pragma once

// Firebird's client converts a database's name between UTF-8 and the codeset
// of the process's LC_CTYPE, with iconv, in both the client and the embedded
// engine; it learns that codeset once, at the first attach. Under the C
// locale of cron, of systemd units and of "env -i", the codeset is ASCII,
// and every name with an accent fails with "Cannot transliterate character
// between character sets". The program's strings are UTF-8 whatever the
// locale, so the process takes a UTF-8 LC_CTYPE: the same locale's UTF-8
// variant where the system has it, else C.UTF-8. The other categories stay
// as the environment sets them.
//
// To be called first in main(), before any thread starts, since it sets the
// environment; and before Qt's application object, which calls
// setlocale(LC_ALL, "") again and, from Qt 6.5, switches a non-UTF-8 LC_CTYPE
// itself with a warning on standard error. The environment names the UTF-8
// locale chosen here, so Qt finds it in place.
//
// Windows needs none of it (Utf8LocaleWindows.cpp).
void UseUtf8Locale();
