#include "support/HeldFileWrite.h"

#include "app/foundation/AtomicFile.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{
    HeldFileWrite::HeldFileWrite (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // The newest ticket: the hold's write is never superseded before it takes the file.
        const auto ticket = AtomicFile::reserveWriteTicket();
        const std::vector<std::shared_ptr<const std::string>> pieces { std::make_shared<const std::string> (text.toStdString()) };
        holder = std::thread ([this, file, pieces, ticket]
        {
            // The writer calls back with the file taken, before it flushes and renames.
            AtomicFile::writePieces (file, pieces, ticket, [this] (double)
            {
                on.signal();
                release.wait (10000);
                ended = true;
            });
            on.signal();   // a write that failed never held
            ended = true;
        });
        on.wait();
    }

    HeldFileWrite::~HeldFileWrite()
    {
        letGo();
        holder.join();
    }

    void HeldFileWrite::letGo()
    {
        release.signal();
    }
}
