# Sourced by the browser build's scripts: Debian's emcc runs "python3" from PATH, which a pyenv
# may shadow, and its optimiser needs Debian's node modules (acorn).
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
