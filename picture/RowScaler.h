#pragma once
// Scales rows of one or four bytes a pixel down to a picture's size as they come, each pixel the mean of
// the area it covers; a picture of the rows' own size takes them as they are. Nothing of it throws, as it
// runs inside the libraries' callbacks.

#include <QImage>
#include <QtGlobal>
#include <memory>

class RowScaler
{
public:
    // The memory of the sums for a picture that wide.
    static qint64 bytesFor(int outWidth, int bytesPerPixel);

    // False when the picture is larger than the rows or there is no memory for the sums.
    bool start(int inWidth, int inHeight, int bytesPerPixel, QImage& out);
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

    template <int C> void sumAcross(const unsigned char* row);
    // The output row is complete.
    void emitRow();

    QImage* image = nullptr;
    int iw = 0, ih = 0, ow = 0, oh = 0, channels = 1;
    int inRow = 0, outRow = 0;
    std::unique_ptr<Span[]> spans;
    std::unique_ptr<float[]> across;
    std::unique_ptr<float[]> down;
};
