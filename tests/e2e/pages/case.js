// What a scenario page is asked to do. Tests replace this file with game.route_case(...).
window.e2eCase = {};
