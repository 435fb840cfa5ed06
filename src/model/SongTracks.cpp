/*
 * Wraps a vector of tracks and keeps one write flag beside each, so a caller can later ask which
 * tracks may have changed. Every mutating path changes the vector first or hands out a reference,
 * and notes the flags through noteAll, noteFrom or noteAppended. While allWritten is set the flags
 * are empty and mean nothing; forgetWrites is what leaves that state, giving each track a zero
 * flag and the list a new epoch. From then on the flags must stay as long as the vector.
 */
#include "model/SongTracks.h"

#include <algorithm>
#include <atomic>

namespace
{
    // Shared by all lists. It is raised before use, so the first clear gets 1 and 0 stays free for
    // a list never cleared.
    std::atomic<std::uint64_t> lastWriteEpoch { 0 };
}

SongTracks::SongTracks (std::vector<MusicTrack> tracksToHold)
    : tracks (std::move (tracksToHold))
{
}

SongTracks::SongTracks (std::initializer_list<MusicTrack> tracksToHold)
    : tracks (tracksToHold)
{
}

SongTracks::SongTracks (const SongTracks& other)
    : tracks (other.tracks)
{
}

SongTracks::SongTracks (SongTracks&& other) noexcept
    : tracks (std::move (other.tracks)),
      written (std::move (other.written)),
      allWritten (other.allWritten),
      epoch (other.epoch)
{
    // The flags were moved out of the other list, so it must fall back to allWritten rather than
    // claim to have flags.
    other.noteAll();
}

SongTracks& SongTracks::operator= (const SongTracks& other)
{
    tracks = other.tracks;
    noteAll();
    return *this;
}

// Unlike the move constructor, this takes neither the other list's flags nor its epoch: the notes
// here count from this list's own last clear.
SongTracks& SongTracks::operator= (SongTracks&& other) noexcept
{
    tracks = std::move (other.tracks);
    noteAll();
    other.noteAll();
    return *this;
}

SongTracks& SongTracks::operator= (std::vector<MusicTrack> tracksToHold)
{
    tracks = std::move (tracksToHold);
    noteAll();
    return *this;
}

SongTracks& SongTracks::operator= (std::initializer_list<MusicTrack> tracksToHold)
{
    tracks = tracksToHold;
    noteAll();
    return *this;
}

//==============================================================================
MusicTrack& SongTracks::operator[] (size_type index)
{
    if (! allWritten && index < written.size())
        written[index] = 1;
    return tracks[index];
}

MusicTrack& SongTracks::at (size_type index)
{
    tracks.at (index);   // throws for a bad index before anything is noted
    return (*this)[index];
}

SongTracks::iterator SongTracks::begin() noexcept
{
    noteAll();
    return tracks.begin();
}

SongTracks::iterator SongTracks::end() noexcept
{
    noteAll();
    return tracks.end();
}

MusicTrack* SongTracks::data() noexcept
{
    noteAll();
    return tracks.data();
}

SongTracks::operator std::vector<MusicTrack>&() noexcept
{
    noteAll();
    return tracks;
}

void SongTracks::push_back (const MusicTrack& track)
{
    tracks.push_back (track);
    noteAppended();
}

void SongTracks::push_back (MusicTrack&& track)
{
    tracks.push_back (std::move (track));
    noteAppended();
}

SongTracks::iterator SongTracks::insert (const_iterator place, MusicTrack track)
{
    // The index is taken first, because changing the vector can invalidate the iterator.
    const auto index = (size_type) (place - tracks.cbegin());
    const auto inserted = tracks.insert (place, std::move (track));
    noteFrom (index);
    return inserted;
}

SongTracks::iterator SongTracks::erase (const_iterator place)
{
    const auto index = (size_type) (place - tracks.cbegin());
    const auto next = tracks.erase (place);
    noteFrom (index);
    return next;
}

SongTracks::iterator SongTracks::erase (const_iterator first, const_iterator last)
{
    const auto index = (size_type) (first - tracks.cbegin());
    const auto next = tracks.erase (first, last);
    noteFrom (index);
    return next;
}

void SongTracks::pop_back()
{
    tracks.pop_back();
    if (! allWritten)
        written.resize (tracks.size());
}

void SongTracks::resize (size_type count)
{
    // Growing from 3 to 5 or shrinking from 5 to 3 both give 3: tracks 0 to 2 keep their flags and
    // any added ones count as written.
    const auto kept = std::min (count, size());
    tracks.resize (count);
    noteFrom (kept);
}

void SongTracks::resize (size_type count, const MusicTrack& track)
{
    const auto kept = std::min (count, size());
    tracks.resize (count, track);
    noteFrom (kept);
}

void SongTracks::assign (size_type count, const MusicTrack& track)
{
    tracks.assign (count, track);
    noteAll();
}

void SongTracks::clear() noexcept
{
    tracks.clear();
    noteAll();
}

//==============================================================================
bool SongTracks::mayHaveWritten (size_type index) const noexcept
{
    // An index with no flag counts as written, which errs towards comparing a track too many.
    return allWritten || index >= written.size() || written[index] != 0;
}

void SongTracks::forgetWrites()
{
    written.assign (tracks.size(), 0);
    allWritten = false;
    epoch = ++lastWriteEpoch;
}

void SongTracks::noteAll() noexcept
{
    allWritten = true;
    written.clear();
}

void SongTracks::noteFrom (size_type index)
{
    // A track at or past the place changes its place or goes: from there on every one counts as written.
    if (allWritten)
        return;
    // With flags 0 0 1 0 and an insert at 1, the first resize leaves 0 and the second fills up to
    // the five tracks: 0 1 1 1 1.
    written.resize (std::min (index, written.size()));
    written.resize (tracks.size(), 1);
}

void SongTracks::noteAppended()
{
    if (! allWritten)
        written.push_back (1);
}
