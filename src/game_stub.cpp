// Keeps the game library non-empty before any game component exists.
namespace tarnhold { int gameLibraryAnchor = 0; }
