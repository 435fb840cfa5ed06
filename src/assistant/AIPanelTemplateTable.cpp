// AIPanelComponent: the built-in prompt templates of the Templates section.
#include "assistant/AIPanelComponent.h"

namespace
{
    // Holds the ready-made prompts as a constant table and turns them into the entries the panel
    // works with. Each row pairs a category and two labels with the English prompt text, and
    // defaultAiTemplates copies the rows in table order, decoding the Japanese label on the way.
    // All four fields have the same pointer type, so the compiler accepts a row whose texts are in
    // the wrong order: category, English label, Japanese label and prompt must be kept in that
    // sequence. The table itself is never changed at run time.
    struct BuiltInTemplate
    {
        // One of four keys: "genre", "usecase", "learn" or "edit". Rows with the same key stand
        // together in the table. The key does not tell whether a row writes music: "learn" holds
        // three practice pieces to compose, followed by song ideas and two analyses, so the border
        // between composing and the rest runs through the middle of that group. Keep this in mind
        // when adding a row, as its position matters as well as its key.
        const char* category;
        // The English label, kept to plain ASCII because it is handed on without decoding. A label
        // with accented or other non-ASCII letters would need the same conversion as the Japanese
        // one.
        const char* label;
        // These bytes become readable text only through the fromUTF8 call in defaultAiTemplates.
        // Code that made a juce::String straight from this pointer would garble the label, because
        // that constructor expects ASCII. A row still fills this field when both languages share a
        // name, as "J-POP" does.
        const char* labelJa;   // UTF-8
        // The prompt has no Japanese counterpart, so it is the same in both languages, and it is
        // plain ASCII like the English label. Prompts that compose state their own tempo and
        // length, and the parts have to add up: J-POP asks for an intro of 4, a verse of 8 and a
        // chorus of 8, which makes its 20 bars, and Piano Practice has four sections of 4 bars for
        // its 16. Velocities stay within MIDI's upper limit of 127. Prompts that edit or analyze
        // refer to the current song or the selected track instead, so they need existing music to
        // work on.
        const char* prompt;
    };

    // Templates that write music come first (Compose); the last nine ask for ideas, analysis and
    // edits (Auto).
    constexpr BuiltInTemplate kBuiltInTemplates[] = {
        { "genre", "J-POP", "J-POP",
          "Compose a J-POP track, 136 BPM, in A major. Catchy vocal-range melody (C4-E5) with memorable hook phrases. Piano driving the rhythm with bright voicings (add9, sus4), electric bass with octave patterns, pop-rock drums with crisp snare on 2 and 4, bright synth pad. Structure: intro 4, verse 8, chorus 8. Velocity 70-115. 20 bars." },
        { "genre", "Rock Anthem", "ロックアンセム",
          "Compose an anthemic rock track, 128 BPM, in E minor. Driving power-chord rhythm guitar feel, melodic lead line an octave up in the chorus, solid eighth-note bass, big drums with crash accents and a tom build into the final chorus. Quiet 4-bar intro, explosive chorus dynamics (velocity 95-120). 20 bars." },
        { "genre", "EDM Drop", "EDMドロップ",
          "Compose an EDM track, 128 BPM. 8-bar build with rising arpeggio, snare roll and filter-sweep feel, then a hard drop: supersaw lead hook, pumping sidechained bass on off-beats, four-on-the-floor kick, claps, open-hat off-beats. Velocity: restrained in the build (60-85), maxed in the drop (100-127). 16 bars." },
        { "genre", "Synthwave", "シンセウェイブ",
          "Compose a synthwave track, 118 BPM. Pulsing analog bass with sidechain feel, bright 16th-note arpeggio synth, lush slow-attack pad, soaring lead with pitch bends and octave jumps. Punchy electronic kick, snappy snare, open-hat patterns. Retro 80s energy building from verse to explosive chorus. 16 bars." },
        { "genre", "Jazz Funk", "ジャズファンク",
          "Compose a jazz funk track, 112 BPM. Funky clavinet-style melody with 16th-note syncopation and chromatic approach notes. Tight slap bass with ghost notes and octave slides. Rhodes chords with 9th/13th voicings and rhythmic comping. Drums: tight funk groove, ghost snares, syncopated hihat, tom fills. Brass stabs on off-beats. Ghost notes 35-50, accents 110-125. 16 bars." },
        { "genre", "R&B Soul", "R&Bソウル",
          "Compose an R&B soul track, 92 BPM. Silky melody with melismatic runs and blue notes, warm Rhodes chords with neo-soul voicings (maj9, min11), smooth fingerstyle bass with slides and subtle ghost notes. Drums: laid-back pocket groove, rimshot snare, swung hihat. Intimate dynamics (50-100) with gentle swells. 16 bars." },
        { "genre", "Lo-fi Hip Hop", "ローファイヒップホップ",
          "Compose a lo-fi hip hop track, 85 BPM. Warm electric-piano chords with jazzy voicings (maj7, min9) and gentle detuning, muted bass following the roots, dusty boom-bap drums with vinyl-crackle hihat shuffle and subtle swing, a soft music-box motif on top. Relaxed and dreamy, velocity 40-75. 16 bars." },
        { "genre", "Bossa Nova", "ボサノバ",
          "Compose a bossa nova, 120 BPM, in F major. Nylon-guitar-style comping with the classic bossa clave feel, soft melodic line with chromatic passing tones, upright-style bass alternating root and fifth, light drums: rim clicks, gentle shaker-like hihat. Warm and unhurried, velocity 45-80. 16 bars." },
        { "genre", "Orchestra", "オーケストラ",
          "Compose a beautiful classical orchestral piece, 72 BPM, in D major. Elegant violin melody with legato phrasing and gentle ornaments, viola and cello sustaining warm harmony, harp arpeggios, flute and oboe echoing in call-and-response, contrabass whole notes. Graceful and lyrical, no dramatic climax. Dynamics pp-mf, velocity 40-90. 16 bars." },
        { "genre", "Cinematic Epic", "シネマティック(壮大)",
          "Compose an epic cinematic cue, 100 BPM, in D minor. Low string ostinato in eighth notes, French-horn theme entering at bar 5, full brass and percussion (taiko-like toms, cymbal swells) from bar 9, soaring violin counter-line in the final section. Constant build from sparse to massive; velocity 50 rising to 125. 16 bars." },
        { "genre", "Chiptune", "チップチューン",
          "Compose an 8-bit chiptune, 150 BPM. Square-lead melody with fast arpeggiated chords (broken triads), triangle-wave bass driving eighth notes, noise-channel style drums (tight kick/snare/hat). Bright, bouncy, video-game energy. Simple A-B structure with a key change up a whole step in the last 4 bars. 16 bars." },
        { "genre", "Acoustic Ballad", "アコースティックバラード",
          "Compose an acoustic ballad, 68 BPM, in G major. Fingerpicked-guitar-style arpeggio pattern, tender vocal-range melody with space between phrases, warm pad swelling under the chorus, soft bass, minimal percussion (brushed feel) entering halfway. Emotional but restrained; velocity 40-85. 16 bars." },
        { "usecase", "Game: Battle BGM", "ゲーム: バトルBGM",
          "Compose a loopable game battle theme, 160 BPM, in C minor. Urgent string ostinato, punchy brass stabs, driving percussion with double-time hihat, a heroic 4-bar lead theme that returns twice. Must loop cleanly from bar 16 back to bar 1 (same harmony at loop point). Velocity 80-120. 16 bars." },
        { "usecase", "Game: Title / Menu", "ゲーム: タイトル/メニュー",
          "Compose a calm, loopable game title-screen theme, 90 BPM. Warm pad harmony, gentle piano motif that repeats with small variations, soft bass, sparse chimes. Atmospheric and inviting, nothing startling; must loop seamlessly. Velocity 40-70. 16 bars." },
        { "usecase", "Vlog / Video BGM", "Vlog/動画BGM",
          "Compose an upbeat, friendly background track for a vlog, 105 BPM, in C major. Light piano chords, cheerful marimba-like melody, simple bass, tight unobtrusive drums with shaker feel. Positive but not distracting - stays out of the way of speech. Velocity 55-90. 16 bars." },
        { "usecase", "Podcast Jingle", "ポッドキャストジングル",
          "Compose a short podcast intro jingle, 110 BPM, 8 bars only. Bright piano/synth hook in the first 2 bars, small build, clean ending with a held final chord (no fade). Memorable and friendly; velocity 70-105." },
        { "usecase", "Sleep / Ambient", "睡眠/アンビエント",
          "Compose a slow ambient piece for relaxation, 60 BPM. Long evolving pad chords (one per 2 bars), sparse piano notes with lots of space, very soft low drone. No drums, no sudden changes, narrow dynamic range (velocity 30-55). 16 bars." },
        { "learn", "Piano Practice", "ピアノ練習",
          "Compose a piano practice exercise in C major, 80 BPM, 16 bars, in 4 sections: 1) C major scale up and down over 4 bars (quarter notes, hands in octaves). 2) C - Am - F - G whole-note chords in the left hand with a simple chord-tone melody, 4 bars. 3) C - F - G - C arpeggios in eighth notes, right hand ascending, left hand roots, 4 bars. 4) A simple melody combining scales and chords over C - Dm - G7 - C, 4 bars. Velocity 60-80, legato." },
        { "learn", "Finger Exercise", "指の練習(ハノン風)",
          "Compose a Hanon-style piano finger exercise, 92 BPM, 16 bars. A repeating 8-note sixteenth pattern that shifts up one scale degree per bar for 8 bars, then descends for 8 bars. Both hands one octave apart, C major. Even velocity 65-75, no pedal feel, end on a held C octave." },
        { "learn", "Rhythm Practice", "リズム練習(シンコペーション)",
          "Compose a rhythm training piece, 100 BPM, 16 bars. A single-pitch (G4) rhythm line that introduces one syncopation concept every 4 bars: off-beat eighths, dotted eighth-sixteenth, ties across the barline, and 16th-note displacement. Metronome-style drum track underneath (kick on every beat). Velocity accents mark the syncopated hits (accented 110, normal 70)." },
        { "learn", "10 Song Ideas", "曲アイデア10個",
          "Generate 10 creative song ideas as prompts I can use. For each: genre, BPM, key, mood, and a 2-3 sentence arrangement description. Mix diverse genres and styles. Format each as a ready-to-use compose prompt." },
        { "learn", "Analyze Chords", "コード進行を分析",
          "Discuss the chord progression and scales in the current song. Explain the estimated key and scale, chord symbols per bar, and suggest 3 alternative reharmonizations." },
        { "learn", "Analyze Arrangement", "アレンジを分析",
          "Discuss the structure and arrangement of the current song. Explain the section breakdown and energy curve, and suggest 3 specific arrangement improvements." },
        { "edit", "Add Drums", "ドラムを追加",
          "Add a drum track to the current song that fits its tempo and style: kick and snare groove, hihat pattern, and a fill before each section change. Keep the existing tracks untouched." },
        { "edit", "Add Bassline", "ベースを追加",
          "Add a bass track that follows the current chord progression. Root-note foundation with occasional passing notes, locked to the kick pattern where there is one. Keep the existing tracks untouched." },
        { "edit", "Change Instrument", "楽器を変更",
          "Change the instrument of the selected track to strings (e.g. Viola), keeping the existing notes." },
        { "edit", "Simplify Melody", "メロディを簡単に",
          "Simplify the melody of the selected track: fewer notes, longer values, keep the essential contour and hooks. Focus on the selected track." },
        { "edit", "Richer Chords", "コードを豊かに",
          "Reharmonize the chord track of the current song with richer voicings (7th/9th, inversions for smooth voice leading). Keep melody and rhythm tracks untouched." },
        { "edit", "Fix the Mix", "ミックス調整",
          "Balance the mix of the current song: set sensible relative volumes so the melody leads, bass and drums support, and pads sit behind. Explain what you changed." },
    };
}

// Builds a new list on every call from the constant table and reads no panel state, so the result
// is the same each time. A caller can reorder, extend or edit its list without affecting the
// built-in rows or a list obtained earlier. Calling it again is therefore a way to get the
// untouched defaults back.
std::vector<AIPanelComponent::AiTemplateEntry> AIPanelComponent::defaultAiTemplates()
{
    // Starts empty and gains one entry for each table row, so the number of entries follows the
    // table and a new row needs no change here.
    std::vector<AiTemplateEntry> entries;
    // Walks the table from top to bottom, which carries its order over to the list: the composing
    // templates come first and the edits last. The values in the braces must follow the order of
    // AiTemplateEntry's members. Only the Japanese label goes through fromUTF8, while the other
    // three are passed on as the plain ASCII they are. For the second row this yields "genre",
    // "Rock Anthem", the decoded Japanese name and the rock prompt.
    for (const auto& entry : kBuiltInTemplates)
        entries.push_back ({ entry.category, entry.label, juce::String::fromUTF8 (entry.labelJa), entry.prompt });
    // The list is returned by value, so the caller owns it, and the table is left as it was.
    return entries;
}
