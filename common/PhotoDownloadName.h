#pragma once
// Where the download of a photo's picture puts its file: in the pictures folder, in "corvan", in a folder
// named after the project's pkid, as "n_<code>.jpg" (a node's photo) or "t_<code>.jpg" (a segment's),
// the name made to hold on every disk a user may carry to Windows (PortableName). The download names its
// file by this rule and the store tells by it a file the program downloaded from a user's own, so the two
// never disagree.

#include <QString>

class PhotoDownloadName
{
public:
    // Where the file system makes no unnamed file (a stick, a share), the download writes its file under
    // its name and a dot and six characters, then renames it: the name leaves room for them.
    static constexpr int kTemporarySuffixBytes = 7;

    // The folder of a project's downloaded photos, its path cleaned.
    static QString folder(const QString& pictures, int project);
    // The file name of the photo of that code, prefix "n" or "t"; empty when nothing of it holds.
    static QString fileName(const QString& prefix, const QString& code);
    // The prefix of a photo table's files: "n" for node_photos, "t" for segment_photos, empty for any
    // other name.
    static QString prefixOf(const QString& table);
    // Whether a code may stand in a file name: not empty, no "..", and no character that a file name
    // cannot hold on every disk (PortableName): no separator, no control character.
    static bool holdsCode(const QString& code);
    // The path the download gives the photo of that code and table, cleaned; empty where it gives none:
    // another table, a code that is empty, holds "..", or holds a character no file name can (a
    // separator, a control character), or an unknown pictures folder.
    static QString path(const QString& pictures, int project, const QString& table, const QString& code);
    // Whether file is where the download puts the photo of that code and table under some pictures
    // folder, the one of today or an earlier one (the desktop's language changed, the home moved): an
    // absolute path whose last parts are "corvan", the project and the file's name.
    static bool isDownloadOf(const QString& file, int project, const QString& table, const QString& code);

private:
    // "corvan/<project>/<the file's name>", or empty where the download gives the photo no file.
    static QString tail(int project, const QString& table, const QString& code);
};
