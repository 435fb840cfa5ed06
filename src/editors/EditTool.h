#pragma once

/** The arrangement's edit tools, chosen in the tool strip (digit keys 1 to 7). */
enum class EditTool { Select = 0, Cut, Pencil, Eraser, Mute, Glue, Range };
