// Placeholder translation unit so an empty layer links.
