IS_COLLECTORS_EDITION = true
this is not lua <b>
