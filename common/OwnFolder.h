#pragma once
// The one judgement of a folder that the program makes for itself inside a folder others may also write
// (an export's work folder, the lock folder in the data folder), once it is opened by its name: whether
// it is the program's own, and how far that can be told. Whoever may write the folder around it can
// rename a folder of their own over the name between its making and its opening.
//
// Where modes and owners are kept, a folder of the program's own is this user's and nobody else may
// enter it. Where the mount decides them (FAT, exFAT, NTFS through FUSE show 0755 or 0777 and the
// mount's owner), or a share shows one account as the owner of everything, every folder shows the same,
// whoever made it. What a folder of this user's shows there is then learnt from a file made new in the
// folder itself: the system answers its making with the very file made, so nobody can swap it; it is
// removed at once. A folder that shows another owner than that file, or, where a file keeps a mode it
// is given, any permission for its group or others, is someone else's. One that shows what the file
// shows may be anyone's who writes there as well: the program writes into it only what it makes new
// itself, through what it opened, never by a name that a link put there could turn elsewhere.

#include <QString>

class OpenedEntry;

class OwnFolder
{
public:
    enum class Verdict
    {
        Private,   // this user's, and nobody else may enter it
        Unguarded, // it shows what a folder of this user's shows on its file system, which can make
                   // nothing private (or keeps nothing from changing at all: mounted read-only)
        Foreign,   // another owner or other permissions than a folder of this user's shows there
        Unknown,   // no file can be made in it to learn what a folder of this user's shows there
    };
    enum class Narrowing
    {
        None,      // judged as it is: a folder just made, or one an earlier run left
        ToItsUser, // a folder kept from run to run under the program's own name: when it is this user's
                   // and others may enter it, it is narrowed to its user first
    };

    // Judges `folder`, opened by its name; `why` gets what was found when it is not private.
    static Verdict judge(const OpenedEntry& folder, QString* why, Narrowing narrowing = Narrowing::None);
    // Whether a folder so judged serves as the program's own: private, or unguarded where nothing is.
    static bool serves(Verdict verdict)
    {
        return verdict == Verdict::Private || verdict == Verdict::Unguarded;
    }
    // How the name of the file a judgement makes in the folder begins: a judgement cut short (the process
    // killed) leaves it there.
    static QString probePrefix() { return QStringLiteral(".vindo-probe-"); }
};
