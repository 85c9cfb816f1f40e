/*
 * Builds icon handles from the icon groups compiled into the program and caches them by id. Each
 * handle stays valid, and is the same pointer, for every later call. An id with no group gives
 * NULL and is not cached.
 */
#include <QImage>
#include <map>
#include <memory>

#include "res/IconData.h"
#include "ui/qt/Handles.h"

QImage HICON__::ImageFor(int cx) const {
    const QImage* pBest = nullptr;
    for (const QImage& image : images) {
        if (image.width() == cx)
            return image;
        // With images of 48, 32 and 16 pixels, a request for 24 returns the 32 image. A request
        // for 64 finds none larger and returns the first image.
        if (image.width() > cx && (!pBest || image.width() < pBest->width()))
            pBest = &image;
    }
    if (pBest)
        return *pBest;
    return images.empty() ? QImage() : images.front();
}

// The instance argument is ignored; every icon comes from the compiled-in groups.
HICON LoadIconA(HINSTANCE, UINT nIDResource) {
    static std::map<UINT, std::unique_ptr<HICON__>> loaded;
    auto it = loaded.find(nIDResource);
    if (it != loaded.end())
        return it->second.get();
    const IconGroup* pGroup = FindIconGroup(nIDResource);
    if (!pGroup)
        return nullptr;
    auto pIcon = std::make_unique<HICON__>();
    pIcon->nID = nIDResource;
    // Each image goes into both lists: images for picking one size, icon for Qt.
    for (int i = 0; i < pGroup->nImages; ++i) {
        QImage image(pGroup->pImages[i].xpm);
        pIcon->images.push_back(image);
        pIcon->icon.addPixmap(QPixmap::fromImage(image));
    }
    HICON hIcon = pIcon.get();
    loaded[nIDResource] = std::move(pIcon);
    return hIcon;
}
