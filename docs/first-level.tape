# The first level's first page, after its intro and one step right.
type 1
wait
type 6
frames 1
