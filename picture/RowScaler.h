#pragma once
// Scales rows of one or four bytes a pixel down to a picture's size as they come, each pixel the mean of
// the area it covers; a picture of the rows' own size takes them as they are. Each row of the result goes
// where the camera's turn puts it as soon as it is made, so that the picture is never held twice: a
// quarter turn gathers a few rows, then writes them across. Nothing of it throws, as it runs inside the
// libraries' callbacks.

#include <QImage>
#include <QtGlobal>
#include <memory>

class RowScaler
{
public:
    // The memory beside the picture, for a picture that wide as stored: the sums when it is scaled, and
    // the rows a turn gathers.
    static qint64 bytesFor(int outWidth, int bytesPerPixel, bool scaled, int orientation);

    // out is the picture as shown: turned as the orientation (1 to 8) says, it is the size the rows are
    // scaled to. False when that is larger than the rows or there is no memory for the sums.
    bool start(int inWidth, int inHeight, int bytesPerPixel, QImage& out, int orientation = 1);
    // The next row of the input, in order.
    void add(const unsigned char* row);
    // Lets the sums go.
    void release();

private:
    struct Span
    {
        int first = 0;
        int count = 1;
        float head = 1, middle = 1, tail = 1;
    };
    // The rows a quarter turn gathers before it writes them across: each row of the picture as shown
    // then takes that many pixels side by side at once.
    static constexpr int kBand = 16;

    template <int C> void sumAcross(const unsigned char* row);
    // The output row is complete.
    void emitRow();
    // Where the next output row is made, as stored.
    unsigned char* nextRow();
    // The output row made where nextRow() said is complete: it goes where the turn puts it.
    void rowMade();
    template <int C> void mirrorRow(const unsigned char* from, unsigned char* to) const;
    template <int C> void turnBand() const;

    unsigned char* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int iw = 0, ih = 0, ow = 0, oh = 0, channels = 1;
    int orientation = 1;
    int inRow = 0, outRow = 0;
    // The first output row the band holds.
    int bandFirst = 0;
    std::unique_ptr<Span[]> spans;
    std::unique_ptr<float[]> across;
    std::unique_ptr<float[]> down;
    // A mirrored row, or a quarter turn's band of rows.
    std::unique_ptr<unsigned char[]> turning;
};
