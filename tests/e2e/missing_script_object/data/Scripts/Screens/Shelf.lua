-- A screen whose class function returns nothing.
function CShelf(className, screen)
end
