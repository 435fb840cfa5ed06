#pragma once

#include "model/MusicTrack.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

/** The tracks of a song: a vector of tracks that also notes which tracks were reached for writing
    since its notes were last cleared (forgetWrites). What lets the end of an edit compare only the
    tracks the edit may have changed, not the whole song.

    Reading through a const song notes nothing. A non-const reference to a track notes that track;
    a non-const iterator, the data pointer or the vector itself note every track; an insert or an
    erase notes every track from its place on. A track may so be noted that was only read, never
    left out that was written through a reference taken since the last clear. */
class SongTracks
{
public:
    using value_type = MusicTrack;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = MusicTrack&;
    using const_reference = const MusicTrack&;
    using iterator = std::vector<MusicTrack>::iterator;
    using const_iterator = std::vector<MusicTrack>::const_iterator;

    SongTracks() = default;
    SongTracks (std::vector<MusicTrack> tracks);
    SongTracks (std::initializer_list<MusicTrack> tracks);
    /** A copy, and a list given new tracks, note every track; a list moved into a new one keeps
        its notes (a song moved along with its undo history). */
    SongTracks (const SongTracks& other);
    SongTracks (SongTracks&& other) noexcept;
    SongTracks& operator= (const SongTracks& other);
    SongTracks& operator= (SongTracks&& other) noexcept;
    SongTracks& operator= (std::vector<MusicTrack> tracks);
    SongTracks& operator= (std::initializer_list<MusicTrack> tracks);

    //==========================================================================
    size_type size() const noexcept { return tracks.size(); }
    bool empty() const noexcept { return tracks.empty(); }
    const MusicTrack& operator[] (size_type index) const { return tracks[index]; }
    const MusicTrack& at (size_type index) const { return tracks.at (index); }
    const MusicTrack& front() const { return tracks.front(); }
    const MusicTrack& back() const { return tracks.back(); }
    const_iterator begin() const noexcept { return tracks.begin(); }
    const_iterator end() const noexcept { return tracks.end(); }
    const_iterator cbegin() const noexcept { return tracks.cbegin(); }
    const_iterator cend() const noexcept { return tracks.cend(); }
    const MusicTrack* data() const noexcept { return tracks.data(); }
    operator const std::vector<MusicTrack>&() const noexcept { return tracks; }
    /** The tracks as a vector to read, for a template that takes one. */
    const std::vector<MusicTrack>& asVector() const noexcept { return tracks; }

    //==========================================================================
    MusicTrack& operator[] (size_type index);
    MusicTrack& at (size_type index);
    MusicTrack& front() { return (*this)[0]; }
    MusicTrack& back() { return (*this)[size() - 1]; }
    iterator begin() noexcept;
    iterator end() noexcept;
    MusicTrack* data() noexcept;
    operator std::vector<MusicTrack>&() noexcept;

    void push_back (const MusicTrack& track);
    void push_back (MusicTrack&& track);
    template <typename... Args>
    MusicTrack& emplace_back (Args&&... args)
    {
        tracks.emplace_back (std::forward<Args> (args)...);
        noteAppended();
        return tracks.back();
    }
    iterator insert (const_iterator place, MusicTrack track);
    iterator erase (const_iterator place);
    iterator erase (const_iterator first, const_iterator last);
    void pop_back();
    void resize (size_type count);
    void resize (size_type count, const MusicTrack& track);
    void assign (size_type count, const MusicTrack& track);
    void clear() noexcept;
    void reserve (size_type count) { tracks.reserve (count); }

    //==========================================================================
    /** Whether the track at `index` may have been written since the last forgetWrites(). */
    bool mayHaveWritten (size_type index) const noexcept;
    /** Which clear the notes count from: a number no other clear of any list had, 0 before the
        first. Equal numbers at two moments mean no clear came between them. */
    std::uint64_t getWriteEpoch() const noexcept { return epoch; }
    /** Starts noting afresh: from now on every track counts as unwritten until reached. No
        reference to a track taken before may be written through after. */
    void forgetWrites();

private:
    void noteAll() noexcept;
    void noteFrom (size_type index);
    void noteAppended();

    std::vector<MusicTrack> tracks;
    std::vector<unsigned char> written;   // one flag a track while ! allWritten
    bool allWritten = true;
    std::uint64_t epoch = 0;
};
