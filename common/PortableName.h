#pragma once
// Names of files and folders that hold on every disk a user may carry to Windows (NTFS, also as a
// desktop here mounts it, refusing what Windows cannot hold; exFAT; FAT; a share) as well as on the
// file systems here, made once for every file and folder the program names after data: a project, a
// node, a segment or a photo.
//
// Windows holds no name that ends in a dot or a blank, none that is a device (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM and LPT with a digit 0-9 or a superscript 1-3, in any case, alone or before an
// extension: "con.txt" opens the console), and no control character or any of / \ < > : " | ? *. The
// file systems here take at most 255 bytes of UTF-8 in a name.

#include <QString>

class PortableName
{
public:
    // The longest name, in bytes of UTF-8, that every such file system holds.
    static constexpr int kMaxBytes = 255;

    // Whether every character of `text` can stand in a name on every such disk: none is a control
    // character, one of / \ < > : " | ? *, or half of a surrogate pair.
    static bool holdsCharacters(const QString& text);

    // `stem` followed by `extension` (empty, or a dot and a few letters such as ".jpg"), made to hold:
    // - every character that cannot stand in a name becomes "_";
    // - without an extension, trailing dots and blanks are dropped;
    // - a device name gets "_" after its device part ("con.txt" becomes "con_.txt");
    // - a name longer than `maxBytes` (at most kMaxBytes) keeps its extension, and its stem is cut at the
    //   end of a character and ends in "~" and 16 hexadecimal digits of a digest of the whole name, so
    //   that two names cut alike still differ.
    // A name that holds already is answered unchanged. The empty text when nothing is left (an empty
    // name, one of dots and blanks only, or no room for a cut stem).
    static QString of(const QString& stem, const QString& extension = QString(), int maxBytes = kMaxBytes);
};
