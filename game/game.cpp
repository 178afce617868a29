// The game's classes live in the subsystem folders beside this file.
