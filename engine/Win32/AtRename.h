// Files whose names carry "@" stand for paths: "a@b@c.txt" becomes the file
// c.txt in the folder a/b, made on the way.
#pragma once

// Renames such files of the working directory. Components that are empty,
// "." or ".." are dropped, existing files are never replaced, and nothing
// leaves the working directory.
void Runner_RenameAtFiles();
