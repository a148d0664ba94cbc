-- The database that ships with the game and is copied to the player's documents on first run.
CREATE TABLE setting (
    sound INTEGER NOT NULL,
    memory INTEGER NOT NULL,
    outline INTEGER NOT NULL,
    timer INTEGER NOT NULL,
    visualtimer INTEGER NOT NULL
);
-- First run: sound on, visual memory off, outline shown, reward games on, 5 seconds.
INSERT INTO setting (rowid, sound, memory, outline, timer, visualtimer) VALUES (1, 1, 0, 1, 1, 5);

-- Scores are kept as the decimal text of a whole number; they sort as numbers when cast.
CREATE TABLE player (
    name TEXT NOT NULL,
    score TEXT NOT NULL
);
